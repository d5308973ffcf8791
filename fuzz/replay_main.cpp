// A fuzz target's body run without libFuzzer, so that every build (the sanitizer builds of
// scripts/test-sanitizers included) exercises it as a test: every seed of protocol_seeds.h, then
// mutations of them from a fixed pseudo-random sequence (bytes changed, inserted, dropped, runs
// cut out or repeated, seeds spliced). A crash, an abort or a sanitizer report fails the test.
//
// Usage: fuzz_replay_TARGET [ROUNDS]   (default 2000)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "protocol_seeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

protocolseeds::Bytes mutate(protocolseeds::Bytes input, const protocolseeds::Seeds& seeds, std::mt19937& random)
{
    auto pick = [&random](size_t n) { return n == 0 ? size_t(0) : size_t(random() % n); };
    const int edits = 1 + int(random() % 8);
    for (int e = 0; e < edits; ++e) {
        switch (random() % 7) {
        case 0: // one byte changed
            if (!input.empty())
                input[pick(input.size())] = uint8_t(random());
            break;
        case 1: // one bit flipped, the first byte (the mode) spared
            if (input.size() > 1)
                input[1 + pick(input.size() - 1)] ^= uint8_t(1u << (random() % 8));
            break;
        case 2: // a byte inserted
            input.insert(input.begin() + long(pick(input.size() + 1)), uint8_t(random()));
            break;
        case 3: // a run dropped
            if (input.size() > 2) {
                const size_t at = 1 + pick(input.size() - 1);
                input.erase(input.begin() + long(at), input.begin() + long(std::min(input.size(), at + 1 + pick(64))));
            }
            break;
        case 4: // cut short
            if (input.size() > 1)
                input.resize(1 + pick(input.size()));
            break;
        case 5: { // a run repeated
            if (input.size() > 2) {
                const size_t at = 1 + pick(input.size() - 1);
                const size_t length = std::min(input.size() - at, 1 + pick(96));
                const protocolseeds::Bytes run(input.begin() + long(at), input.begin() + long(at + length));
                input.insert(input.begin() + long(at), run.begin(), run.end());
            }
            break;
        }
        case 6: { // the tail of another seed
            const protocolseeds::Bytes& other = seeds[pick(seeds.size())].second;
            if (other.size() > 1) {
                const size_t from = 1 + pick(other.size() - 1);
                input.resize(std::max<size_t>(1, pick(input.size() + 1)));
                input.insert(input.end(), other.begin() + long(from), other.end());
            }
            break;
        }
        }
    }
    return input;
}

} // namespace

int main(int argc, char** argv)
{
    const long rounds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 2000;
    const protocolseeds::Seeds seeds = PELLIX_REPLAY_SEEDS();
    for (const auto& [name, bytes] : seeds)
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    std::mt19937 random(20240117);
    for (long round = 0; round < rounds; ++round) {
        const protocolseeds::Bytes input = mutate(seeds[size_t(round) % seeds.size()].second, seeds, random);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%zu seeds and %ld mutations ran\n", seeds.size(), rounds);
    return 0;
}
