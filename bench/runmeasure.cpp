// Runs one program (by argument vector, never through a shell) and reports
// its wall time and peak resident set, for machines without /usr/bin/time -v.
// Output, on stderr, one line:
//   "wall_s=<seconds> cpu_s=<user+system seconds> maxrss_kib=<KiB> status=<code>".
// The program's own stdout goes to /dev/null unless --keep-stdout is given.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    int first = 1;
    bool keepStdout = false;
    if (first < argc && std::strcmp(argv[first], "--keep-stdout") == 0) {
        keepStdout = true;
        ++first;
    }
    if (first < argc && std::strcmp(argv[first], "--") == 0) ++first;
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [--keep-stdout] [--] PROGRAM [ARG...]\n", argv[0]);
        return 2;
    }
    timespec t0{}, t1{};
    clock_gettime(CLOCK_MONOTONIC, &t0);
    pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return 2;
    }
    if (pid == 0) {
        if (!keepStdout) {
            int fd = ::open("/dev/null", O_WRONLY);
            if (fd >= 0) {
                dup2(fd, 1);
                ::close(fd);
            }
        }
        execvp(argv[first], argv + first);
        std::fprintf(stderr, "%s: %s\n", argv[first], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    while (wait4(pid, &status, 0, &ru) < 0) {
        if (errno != EINTR) {
            std::perror("wait4");
            return 2;
        }
    }
    clock_gettime(CLOCK_MONOTONIC, &t1);
    const double wall = double(t1.tv_sec - t0.tv_sec) + double(t1.tv_nsec - t0.tv_nsec) / 1e9;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const double cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec)
                       + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    std::fprintf(stderr, "wall_s=%.6f cpu_s=%.6f maxrss_kib=%ld status=%d\n", wall, cpu,
                 ru.ru_maxrss, code);
    return code;
}
