#pragma once

#include <QString>

// The database file of the simulated recording server when none is given,
// shared by plugin-host's embedded server and recording-server so that both
// open the same time cards: "plugin-host/recording-server.sqlite" in the
// user's data folder. The folder may not exist yet.
QString defaultDatabaseFile();
