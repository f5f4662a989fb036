/*
 * Holds the one session shared by the process; its setters store the value and always report
 * success.
 */
#include "os/AudioSession.h"

namespace os {

AudioSession& AudioSession::shared() {
    static AudioSession session;
    return session;
}

bool AudioSession::setCategory(Category category) {
    m_category = category;
    return true;
}

bool AudioSession::setActive(bool active) {
    m_active = active;
    return true;
}

} // namespace os
