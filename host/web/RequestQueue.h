// The plug-in's file requests while the page fetches them. Fetches finish in any order;
// the plug-in is handed the files in the order it asked for them, because it reads each
// file's path at the notification that follows its stream.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

class RequestQueue {
public:
    // Opened: a page shown in a window of the browser, so only the notification is due.
    enum class State { Fetching, Arrived, Failed, Opened };

    struct Request {
        uint32_t id = 0;
        std::string reference;  // as the plug-in wrote it
        void* notifyData = nullptr;
        bool notify = false;    // NPP_URLNotify follows the stream
        State state = State::Fetching;
        std::string url;        // once answered: the URL the page resolved it to (or the reference)
        std::string path;       // Arrived: the local file holding it
    };

    // Ids run from 1; 0 is returned once `limit` requests have been made in all, past
    // which a plug-in is asking in a loop.
    explicit RequestQueue(uint32_t limit) : m_limit(limit) {}

    uint32_t add(const std::string& reference, void* notifyData, bool notify);
    // The page's answer for a request; false for an id that is not waiting.
    bool arrived(uint32_t id, const std::string& url, const std::string& path);
    bool failed(uint32_t id, const std::string& url);
    bool opened(uint32_t id, const std::string& url);

    // The oldest request once it is answered, taken off the queue; false while the oldest
    // is still being fetched (later answers wait behind it) or none is left.
    bool takeAnswered(Request& request);
    // The oldest request whatever its state, taken off; false when none is left.
    bool takeOldest(Request& request);

    bool empty() const { return m_requests.empty(); }
    // True when every waiting request has its answer.
    bool allAnswered() const;

private:
    bool answer(uint32_t id, State state, const std::string& url, const std::string& path);

    std::deque<Request> m_requests;
    uint32_t m_lastId = 0;
    uint32_t m_limit;
};
