// An agent for the tests of kept sandboxes (Linux): one game's agent leaves behind all it can,
// the next game's agent looks for it. Its one argument holds its words:
//   leave         starts a process of its own that outlives it, writes a file in /tmp and in
//                 /dev/shm, makes a POSIX shared-memory object, System V shared memory, a
//                 semaphore set and a message queue, and listens on a socket in /tmp and on an
//                 abstract one; then tells "left NET" and stays (NET: its network namespace)
//   leave-and-end as leave, but it ends after telling, while what it started stays
//   look BLOCK    tells "clean NET", or "found: WHAT, WHAT... NET" naming what it found that
//                 it did not make, its control block BLOCK in /dev/shm and the way down to
//                 its own folder (when that lies in /tmp) aside
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr key_t left_key = 0x7a3e0001;
constexpr const char* left_socket_file = "/tmp/left.sock";
constexpr const char abstract_name[] = "tamo-left-behind";

std::string network_namespace() {
    char link[128] = {};
    const ssize_t got = readlink("/proc/self/ns/net", link, sizeof link - 1);
    return got > 0 ? std::string(link, static_cast<size_t>(got)) : "unknown";
}

sockaddr_un abstract_address(socklen_t& length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, abstract_name, sizeof abstract_name - 1);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + sizeof abstract_name);
    return address;
}

void tell(const std::string& line) {
    const std::string text = line + "\n";
    (void)!write(2, text.data(), text.size());
}

bool write_file(const char* path) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    const bool written = write(fd, "left", 4) == 4;
    close(fd);
    return written;
}

int leave(bool end) {
    socklen_t length = 0;
    const sockaddr_un abstract = abstract_address(length);
    sockaddr_un in_tmp{};
    in_tmp.sun_family = AF_UNIX;
    std::snprintf(in_tmp.sun_path, sizeof in_tmp.sun_path, "%s", left_socket_file);
    const int listening[2] = {socket(AF_UNIX, SOCK_STREAM, 0), socket(AF_UNIX, SOCK_STREAM, 0)};
    const int shm = shm_open("/left-object", O_RDWR | O_CREAT, 0600);
    const bool made =
        write_file("/tmp/left-file") && write_file("/dev/shm/left-file") && shm >= 0 &&
        ftruncate(shm, 4096) == 0 && shmget(left_key, 4096, IPC_CREAT | 0600) >= 0 &&
        semget(left_key, 1, IPC_CREAT | 0600) >= 0 && msgget(left_key, IPC_CREAT | 0600) >= 0 &&
        bind(listening[0], reinterpret_cast<const sockaddr*>(&abstract), length) == 0 &&
        listen(listening[0], 1) == 0 &&
        bind(listening[1], reinterpret_cast<const sockaddr*>(&in_tmp), sizeof in_tmp) == 0 &&
        listen(listening[1], 1) == 0;
    if (!made) {
        tell(std::string("could not leave everything: ") + std::strerror(errno));
        return 1;
    }
    // A process of its own, in a session of its own, that holds the sockets open.
    const pid_t stays = fork();
    if (stays == 0) {
        setsid();
        signal(SIGHUP, SIG_IGN);
        for (;;) pause();
    }
    if (stays < 0) {
        tell("could not start a process");
        return 1;
    }
    tell("left " + network_namespace());
    if (end) return 0;
    for (;;) pause();
}

// The first folder on the way to this program's own folder within `folder` ("" when the
// program does not lie there): the sandbox makes that way for it.
std::string way_to_own_folder(const std::string& folder) {
    char self[4096] = {};
    const ssize_t got = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string path = got > 0 ? std::string(self, static_cast<size_t>(got)) : "";
    if (path.rfind(folder + "/", 0) != 0) return "";
    const std::string rest = path.substr(folder.size() + 1);
    return rest.find('/') == std::string::npos ? "" : rest.substr(0, rest.find('/'));
}

int look(const std::string& block) {
    std::vector<std::string> found;
    DIR* processes = opendir("/proc");
    while (processes != nullptr) {
        const dirent* entry = readdir(processes);
        if (entry == nullptr) break;
        const long pid = std::strtol(entry->d_name, nullptr, 10);
        // Itself, and the game's first process, which started it.
        if (pid > 0 && pid != getpid() && pid != getppid())
            found.push_back("process " + std::to_string(pid));
    }
    if (processes != nullptr) closedir(processes);
    for (const char* folder : {"/tmp", "/dev/shm"}) {
        const std::string way = way_to_own_folder(folder);
        DIR* files = opendir(folder);
        while (files != nullptr) {
            const dirent* entry = readdir(files);
            if (entry == nullptr) break;
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || name == way ||
                (std::string(folder) == "/dev/shm" && name == block))
                continue;
            found.push_back(std::string(folder) + "/" + name);
        }
        if (files != nullptr) closedir(files);
    }
    if (shmget(left_key, 0, 0) >= 0) found.push_back("System V shared memory");
    if (semget(left_key, 0, 0) >= 0) found.push_back("System V semaphores");
    if (msgget(left_key, 0) >= 0) found.push_back("System V message queue");
    for (const char* table : {"/proc/sysvipc/shm", "/proc/sysvipc/sem", "/proc/sysvipc/msg"}) {
        std::ifstream in(table);
        std::string line;
        int lines = 0;
        while (std::getline(in, line)) ++lines;
        if (lines > 1) found.push_back(table);
    }
    socklen_t length = 0;
    const sockaddr_un abstract = abstract_address(length);
    const int client = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(client, reinterpret_cast<const sockaddr*>(&abstract), length) == 0)
        found.push_back("abstract socket");
    close(client);
    std::string line = found.empty() ? "clean" : "found:";
    for (size_t i = 0; i < found.size(); ++i) line += (i == 0 ? " " : ", ") + found[i];
    tell(line + " " + network_namespace());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::istringstream words(argc == 2 ? argv[1] : "");
    std::string mode;
    std::string block;
    words >> mode >> block;
    if (mode == "leave") return leave(false);
    if (mode == "leave-and-end") return leave(true);
    if (mode == "look") return look(block);
    tell("cell_probe: leave | leave-and-end | look BLOCK");
    return 2;
}
