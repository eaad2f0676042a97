// A one-line frame counter on standard error, only when it is a terminal.
#ifndef STANDIN_PROGRESS_H
#define STANDIN_PROGRESS_H

#include <cstdint>

namespace standin {

class TerminalProgress {
public:
    TerminalProgress();
    ~TerminalProgress(); // clears the line
    void update(int64_t rendered, int64_t total);

private:
    bool active_;
    bool shown_ = false;
};

} // namespace standin

#endif
