// Keeps what the image library's codecs print on their own (libpng's
// "libpng error: ..." lines) off standard error: while a scope is alive,
// file descriptor 2 points at a private buffer. Scopes may overlap across
// threads; the first to open redirects, the last to close restores. The
// library's reason for a failure reaches the user through its error text,
// in the host's one message.
#ifndef STANDIN_IMAGES_LIBRARY_CHATTER_H
#define STANDIN_IMAGES_LIBRARY_CHATTER_H

namespace standin {

class QuietLibrary {
public:
    QuietLibrary();
    ~QuietLibrary();
    QuietLibrary(const QuietLibrary &) = delete;
    QuietLibrary &operator=(const QuietLibrary &) = delete;
};

} // namespace standin

#endif
