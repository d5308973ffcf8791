#pragma once

namespace VarnoSDK {

// The result of an operation that can say why it failed: `Code` is a library's enum class of
// reasons, whose `None` (0) means it worked. Tests true when it worked, so `if (!x.Open(path))`
// reads as a bool would; the reason is `error`. Made from a code, so an operation returns
// `Code::X`, or `{}` for success, and a result compares equal to a code.
template <typename Code>
struct [[nodiscard]] Result {
    Code error = Code::None;

    constexpr Result() = default;
    constexpr Result(Code code) : error(code) {}

    constexpr explicit operator bool() const { return error == Code::None; }
    constexpr bool operator==(const Result&) const = default;
};

} // namespace VarnoSDK
