// The queue of the plug-in's file requests.
#include "host/web/RequestQueue.h"

#include <algorithm>

// Requests join at the back with consecutive ids and leave only at the front, so answers may come
// in any order while the files go out in request order. An answer moves a request out of Fetching
// once, and a second one for the same id is refused. With 4, 5 and 6 waiting and only 5 answered,
// takeAnswered gives nothing; once 4 is answered too, it gives 4, then 5, and stops at 6.
uint32_t RequestQueue::add(const std::string& reference, void* notifyData, bool notify) {
    // The last id counts requests ever made, not those still waiting, so taking some off makes no
    // room: with a limit of 2 the third add returns 0 and queues nothing.
    if (m_lastId >= m_limit) return 0;
    Request request;
    request.id = ++m_lastId;
    request.reference = reference;
    request.notifyData = notifyData;
    request.notify = notify;
    m_requests.push_back(std::move(request));
    return m_lastId;
}

bool RequestQueue::answer(uint32_t id, State state, const std::string& url, const std::string& path) {
    // Ids are consecutive from the oldest request on, so a request's place is its id's offset.
    if (m_requests.empty() || id < m_requests.front().id || id - m_requests.front().id >= m_requests.size())
        return false;
    // With 4 at the front, id 6 is found at index 2.
    Request& request = m_requests[id - m_requests.front().id];
    if (request.state != State::Fetching) return false;
    request.state = state;
    request.url = url;
    request.path = path;
    return true;
}

bool RequestQueue::arrived(uint32_t id, const std::string& url, const std::string& path) {
    return answer(id, State::Arrived, url, path);
}
bool RequestQueue::failed(uint32_t id, const std::string& url) { return answer(id, State::Failed, url, ""); }
bool RequestQueue::opened(uint32_t id, const std::string& url) { return answer(id, State::Opened, url, ""); }

bool RequestQueue::takeAnswered(Request& request) {
    if (m_requests.empty() || m_requests.front().state == State::Fetching) return false;
    return takeOldest(request);
}

bool RequestQueue::takeOldest(Request& request) {
    if (m_requests.empty()) return false;
    request = std::move(m_requests.front());
    m_requests.pop_front();
    return true;
}

bool RequestQueue::allAnswered() const {
    // An empty queue counts as all answered.
    return std::none_of(m_requests.begin(), m_requests.end(), [](const Request& r) { return r.state == State::Fetching; });
}
