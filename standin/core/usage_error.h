// A mistake in the command line itself (exit status 2); HostError is for
// everything found while running (exit status 1).
#ifndef STANDIN_CORE_USAGE_ERROR_H
#define STANDIN_CORE_USAGE_ERROR_H

#include <stdexcept>

namespace standin {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace standin

#endif
