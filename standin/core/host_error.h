// The one exception type of the stand-in host. Its message is complete and
// meant for the user as it stands ("file.json:12: item 3: duplicate id 7").
// It never reaches the module: every callback the module can call catches.
#ifndef STANDIN_CORE_HOST_ERROR_H
#define STANDIN_CORE_HOST_ERROR_H

#include <stdexcept>

namespace standin {

class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace standin

#endif
