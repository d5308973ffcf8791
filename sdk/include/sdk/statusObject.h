#pragma once

#include <cstdint>
#include <string>

namespace VarnoSDK {

// Observer of long operations. Callers pass a pointer to one, or nullptr for none.
class statusObject {
public:
    virtual ~statusObject() = default;
    // `done` bytes of `total` have been handled so far.
    virtual void notifyProgress(uint64_t done, uint64_t total) = 0;
    // A short description of the step now running; ignored unless overridden.
    virtual void notifyStatus(const std::string& text);
};

} // namespace VarnoSDK
