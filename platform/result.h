// How a platform call ended: the one answer every call that can fail gives.
#pragma once

namespace platform {

enum class Result {
    ok,       // done
    timeout,  // the deadline passed first
    gone,     // the other end closed, broke or disconnected
    failed,   // interrupted, refused, or failed for another reason
};

}  // namespace platform
