/*
 * Reads fixed-size records straight into a WorldState with fread and sorts each attempt into a
 * whole record (counted in whole_records), a clean end, or a broken stream that is reported on
 * standard error along with the count so far.
 */
#include "apps/decide/state_stream.h"

#include <cerrno>
#include <cstring>

StreamRead read_state(StateStream& stream, WorldState& state) {
    const size_t got = std::fread(&state, 1, sizeof state, stream.in);
    if (got == sizeof state) {
        ++stream.whole_records;
        return StreamRead::record;
    }
    if (std::ferror(stream.in)) {
        std::fprintf(stderr, "tamo_decide: %s: read error after %lld records: %s\n", stream.name,
                     stream.whole_records, std::strerror(errno));
        return StreamRead::broken;
    }
    // Only a read that returns zero bytes is a clean end; a last record missing some of its bytes
    // lands here instead.
    if (got != 0) {
        std::fprintf(stderr,
                     "tamo_decide: %s: trailing partial record of %zu bytes after %lld whole "
                     "records (a record is %zu bytes)\n",
                     stream.name, got, stream.whole_records, sizeof state);
        return StreamRead::broken;
    }
    return StreamRead::end;
}
