/*
 * Reads a request body through the library's content reader, appending chunks while the total
 * stays within maxBody; once over, later chunks are still consumed but dropped, and the status is
 * set.
 */
#include "BoundedBody.h"

std::optional<std::string> readBoundedBody(const httplib::ContentReader &reader,
                                           httplib::Response &response, std::size_t maxBody)
{
    std::string body;
    bool tooLarge = false;
    const bool read = reader([&](const char *data, std::size_t length) {
        // body.size() never exceeds maxBody, so the subtraction cannot wrap; with a limit of 10
        // and 8 held, a 3-byte chunk sets tooLarge.
        tooLarge = tooLarge || length > maxBody - body.size();
        if (!tooLarge)
            body.append(data, length);
        return true;
    });
    if (read && !tooLarge)
        return body;
    if (tooLarge)
        response.status = 413;
    else if (response.status < 400)
        response.status = 400;
    return std::nullopt;
}
