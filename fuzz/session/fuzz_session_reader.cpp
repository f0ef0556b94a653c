// Any bytes as a plugin-host session file. Checked on every input: the
// reader gives at most one request per line, or an error that names the
// line, and never crashes or hangs.

#include "HostRequest.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const HostResult<std::vector<HostRequest>> session = readSession(text);
    if (session) {
        if (qsizetype(session->size()) > text.count('\n') + 1) {
            std::fprintf(stderr, "%zu requests from %lld lines\n", session->size(),
                         static_cast<long long>(text.count('\n') + 1));
            std::abort();
        }
    } else if (!session.error().startsWith(QLatin1String("line "))) {
        std::fprintf(stderr, "error without its line: %s\n", qPrintable(session.error()));
        std::abort();
    }
    return 0;
}
