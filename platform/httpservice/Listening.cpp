#include "Listening.h"

#include <httplib.h>

#include <chrono>
#include <thread>

void Listening::serve()
{
    if (!m_stopping)
        m_server.listen_after_bind();
    m_served = true;
}

void Listening::stop()
{
    m_stopping = true;
    // serve() either sees the flag, or is about to listen: stop it once it does.
    while (!m_served && !m_server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_server.stop();
}
