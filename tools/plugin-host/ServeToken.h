#pragma once

#include "HostResult.h"

#include <QByteArray>
#include <QString>

// The bearer token that every /api/ call of plugin-host serve must carry.
//
// From tokenFile when one is given: its first line, trimmed; an empty one is
// refused. Otherwise the token kept in the user's configuration folder
// (~/.config/plugin-host/token), made on first start from 32 random bytes of
// the system's generator, written hex with mode 0600, and reused after.
HostResult<QByteArray> serveToken(const QString &tokenFile);

// Whether an Authorization header value is "Bearer TOKEN" for this token; it
// takes as long whatever the header holds, so that timing tells nothing of
// how much of a guess was right.
bool bearerMatches(const QByteArray &authorization, const QByteArray &token);
