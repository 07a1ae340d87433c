// A tiny HTTP server on 127.0.0.1 for tests: serves fixed bodies by path, 404 otherwise.
// Every wait is bounded, so a test can never hang on it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>

// One thread accepts connections and answers them one at a time. The file map is filled before
// that thread starts and is only read afterwards, so it needs no lock; m_stop is the one value
// that changes while both threads run, and is atomic. A port() of 0 means the server could not be
// set up, so a test checks it before using url().
class LocalHttpServer {
public:
    explicit LocalHttpServer(std::map<std::string, std::string> files) : m_files(std::move(files)) {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0, which lets the system choose a free one; getsockname then tells which
        // it was.
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(m_socket, 8) != 0 || getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // Started last, when the socket listens and the port is known.
        m_thread = std::thread([this] { serve(); });
    }

    // The order matters: the thread uses the socket until it has ended, so the socket is closed
    // only after the join.
    ~LocalHttpServer() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_socket >= 0) close(m_socket);
    }

    int port() const { return m_port; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    void serve() {
        while (!m_stop) {
            pollfd waiting = {m_socket, POLLIN, 0};
            // The wait ends after 50 ms without a connection, so that the loop sees m_stop soon.
            if (poll(&waiting, 1, 50) <= 0) continue;
            const int connection = accept(m_socket, nullptr, nullptr);
            if (connection < 0) continue;
            answer(connection);
            close(connection);
        }
    }

    void answer(int connection) {
        std::string request;
        char buffer[2048];
        // A request may arrive in pieces, so reading goes on until the blank line that ends the
        // headers, or until 65536 bytes are held.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            pollfd readable = {connection, POLLIN, 0};
            if (poll(&readable, 1, 2000) <= 0) return;
            const ssize_t got = read(connection, buffer, sizeof buffer);
            if (got <= 0) return;
            request.append(buffer, static_cast<size_t>(got));
        }
        // The path lies between the first two spaces: "GET /g/page.html HTTP/1.0" has start 4 and
        // the next space at 16, which gives "/g/page.html".
        const size_t start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        auto found = m_files.find(path);
        const std::string body = found == m_files.end() ? "not here" : found->second;
        const std::string response = std::string(found == m_files.end() ? "HTTP/1.0 404 Not Found" : "HTTP/1.0 200 OK") +
                                     "\r\nContent-Length: " + std::to_string(body.size()) +
                                     "\r\nConnection: close\r\n\r\n" + body;
        // write may take only part of the response, so the rest is sent from where it stopped.
        for (size_t sent = 0; sent < response.size();) {
            const ssize_t wrote = write(connection, response.data() + sent, response.size() - sent);
            if (wrote <= 0) return;
            sent += static_cast<size_t>(wrote);
        }
    }

    std::map<std::string, std::string> m_files;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
