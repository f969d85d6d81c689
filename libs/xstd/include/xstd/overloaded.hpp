#pragma once

namespace xstd {

// One visitor from several lambdas: std::visit(Overloaded{[](A&) {}, [](B&) {}}, v).
template <typename... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
template <typename... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

} // namespace xstd
