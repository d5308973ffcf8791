// Runs one command and prints what it cost: wall seconds, peak resident memory (KiB) and its
// exit status, on one line. Started with an argument vector, never through a shell.
//
//   bench_run [--stdout FILE] -- COMMAND [ARGUMENT]...
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* output = "/dev/null";
    int first = 1;
    while (first < argc && std::strcmp(argv[first], "--") != 0) {
        if (std::strcmp(argv[first], "--stdout") == 0 && first + 1 < argc) {
            output = argv[first + 1];
            first += 2;
        } else {
            std::fprintf(stderr, "usage: bench_run [--stdout FILE] -- COMMAND [ARGUMENT]...\n");
            return 2;
        }
    }
    if (first + 1 >= argc) {
        std::fprintf(stderr, "usage: bench_run [--stdout FILE] -- COMMAND [ARGUMENT]...\n");
        return 2;
    }
    char** command = argv + first + 1;

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child == 0) {
        const int fd = ::open(output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) {
            std::perror(output);
            _exit(127);
        }
        ::execvp(command[0], command);
        std::perror(command[0]);
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (::wait4(child, &status, 0, &usage) != child) {
        std::perror("wait4");
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("%.4f %ld %d\n", seconds, long(usage.ru_maxrss), code);
    return 0;
}
