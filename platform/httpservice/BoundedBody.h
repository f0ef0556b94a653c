#pragma once

#include <httplib.h>

#include <cstddef>
#include <optional>
#include <string>

// A request's body, or none when it was refused with the status set (413
// over the limit, 400 when it could not be read). The library bounds a body
// of a given length itself; a chunked one is counted here, and what comes
// past the limit is read and dropped, so that the connection stays in step
// and memory stays bounded.
std::optional<std::string> readBoundedBody(const httplib::ContentReader &reader,
                                           httplib::Response &response, std::size_t maxBody);
