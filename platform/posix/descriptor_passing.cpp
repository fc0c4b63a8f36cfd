/*
 * Sends or receives one message over a local socket with at most one descriptor alongside, as
 * SCM_RIGHTS data, retrying on EINTR. The sender attaches the control buffer only when it has a
 * descriptor. The receiver always makes room for one, and reports it only when the first header is
 * SOL_SOCKET/SCM_RIGHTS. report_and_exit is a forked child's way of telling its parent why exec
 * failed.
 */
#include "platform/posix/descriptor_passing.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

bool send_with_descriptor(int socket, const void* bytes, size_t size, int fd) {
    // alignas keeps the cmsghdr built in this buffer aligned, and CMSG_SPACE leaves room for one
    // int plus padding.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    iovec part{const_cast<void*>(bytes), size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* rights = CMSG_FIRSTHDR(&message);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(rights), &fd, sizeof fd);
    }
    ssize_t sent;
    do sent = sendmsg(socket, &message, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(size);
}

ssize_t receive_with_descriptor(int socket, void* bytes, size_t size, int& fd) {
    fd = -1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    iovec part{bytes, size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got;
    // MSG_CMSG_CLOEXEC makes a received descriptor close-on-exec, so it does not pass into
    // children started later.
    do got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    const cmsghdr* rights = CMSG_FIRSTHDR(&message);
    if (got >= 0 && rights != nullptr && rights->cmsg_level == SOL_SOCKET &&
        rights->cmsg_type == SCM_RIGHTS)
        std::memcpy(&fd, CMSG_DATA(rights), sizeof fd);
    return got;
}

void report_and_exit(int report) {
    // errno is saved first, because the send below may change it.
    const int error = errno;
    (void)!send(report, &error, sizeof error, MSG_NOSIGNAL);
    _exit(127);
}

}  // namespace platform
