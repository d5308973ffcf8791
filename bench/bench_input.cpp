// Makes the benchmark's input: an image file of a given size whose first half is random bytes
// and whose second half is text (words of a fixed vocabulary, in lines and paragraphs), the mix
// of an already compressed firmware part and a file system full of scripts and configuration.
// The same seed always gives the same file.
//
//   bench_input FILE SIZE_MIB [SEED]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// splitmix64: fast, and the same numbers on every machine.
struct Random {
    uint64_t state;
    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t below(uint32_t n) { return uint32_t(next() % n); }
};

std::vector<std::string> vocabulary(Random& random)
{
    static const char* const syllables[] = {"ka", "lo", "mi", "ne", "ru", "sta", "ter", "on", "gal", "bri",
                                            "pe", "dos", "ul", "vin", "cha", "fe", "tro", "ax", "mel", "qui",
                                            "sen", "do", "ra", "li", "mon", "pra", "ect", "is", "an", "or"};
    std::vector<std::string> words;
    for (int i = 0; i < 4000; ++i) {
        std::string word;
        const uint32_t n = 1 + random.below(4);
        for (uint32_t s = 0; s < n; ++s)
            word += syllables[random.below(sizeof syllables / sizeof *syllables)];
        words.push_back(word);
    }
    return words;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: bench_input FILE SIZE_MIB [SEED]\n");
        return 2;
    }
    const uint64_t size = std::strtoull(argv[2], nullptr, 10) * 1024 * 1024;
    Random random{argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 1};
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }

    std::vector<char> buffer;
    buffer.reserve(1 << 20);
    uint64_t written = 0;
    const auto flush = [&](bool all) {
        if (buffer.size() >= (1u << 20) || (all && !buffer.empty())) {
            std::fwrite(buffer.data(), 1, buffer.size(), out);
            written += buffer.size();
            buffer.clear();
        }
    };

    const uint64_t randomPart = size / 2;
    while (written + buffer.size() < randomPart) {
        const uint64_t word = random.next();
        for (int i = 0; i < 8 && written + buffer.size() < randomPart; ++i)
            buffer.push_back(char(word >> (8 * i)));
        flush(false);
    }
    flush(true);

    // Zipf-like word choice: frequent words are short indices.
    const std::vector<std::string> words = vocabulary(random);
    uint32_t column = 0;
    while (written + buffer.size() < size) {
        const double u = double(random.next() >> 11) / double(1ull << 53);
        const size_t index = size_t(std::pow(double(words.size()), u)) - 1;
        std::string piece = words[index];
        const uint32_t r = random.below(100);
        if (r < 6)
            piece += ",";
        else if (r < 10)
            piece += ".";
        else if (r < 11)
            piece += " " + std::to_string(random.below(100000));
        if (column + piece.size() > 72) {
            buffer.push_back('\n');
            column = 0;
            if (random.below(8) == 0)
                buffer.push_back('\n');
        } else if (column > 0) {
            buffer.push_back(' ');
            ++column;
        }
        buffer.insert(buffer.end(), piece.begin(), piece.end());
        column += uint32_t(piece.size());
        flush(false);
    }
    if (written + buffer.size() > size)
        buffer.resize(size_t(size - written));
    flush(true);
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
