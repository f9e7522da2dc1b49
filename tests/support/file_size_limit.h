#pragma once

#include <csignal>
#include <sys/resource.h>

namespace tarsin::test {

// While it lives, writing a file past `bytes` fails (the tests run as root, past every
// permission check); reading still works.
class FileSizeLimit final
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Handled, the signal leaves the write to fail with EFBIG instead of ending the test.
        struct sigaction quiet = {};
        quiet.sa_handler = [](int) {};
        sigaction(SIGXFSZ, &quiet, &m_oldSignal);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        sigaction(SIGXFSZ, &m_oldSignal, nullptr);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_old{};
    struct sigaction m_oldSignal = {};
};

} // namespace tarsin::test
