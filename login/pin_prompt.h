// The PIN prompt the login procedure may show (the PIN dialog on Windows,
// app/pin_prompt.h; a script in the tests).
#pragma once

#include <string>

namespace qex {

// The PIN dialog, run modally on the calling thread. Returns kIdOk with the
// typed PIN in *pin, or kIdCancel.
class IPinPrompt {
public:
    virtual ~IPinPrompt() = default;
    virtual int AskPin(std::string* pin) = 0;
};

}  // namespace qex
