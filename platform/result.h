// How a platform call ended: the one answer every call that can fail gives.
#pragma once

namespace platform {

enum class Result {
    ok,           // done
    timeout,      // the deadline passed first
    gone,         // the other end closed, broke or disconnected
    interrupted,  // a signal cut a blocking call short: trying again at once is right
    refused,      // a peer that may not use it was turned away; the call can be repeated
    failed,       // failed for another reason
};

}  // namespace platform
