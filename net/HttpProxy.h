#pragma once

#include <wx/string.h>

#include <vector>

// An HTTP proxy as the environment names it: "http_proxy" (or "HTTP_PROXY"), for example
// "http://user:p%40ss@proxy:3128/", with the hosts that bypass it from "no_proxy" (or
// "NO_PROXY"), read as curl reads them: names separated by commas, each matching itself and
// every name below it ("example.org" and ".example.org" both match "www.example.org"), with
// an optional ":port"; a lone "*" bypasses the proxy for every host.
//
// A value: every client keeps its own copy. The process-wide default is what new clients
// start with; the network module sets it from the environment when the plug-in starts.
class HttpProxy {
public:
    // No proxy: every request goes straight to its host.
    HttpProxy() = default;

    // address as in "http_proxy" (scheme and trailing path optional; port 80 when none is
    // given), noProxy as in "no_proxy". An address that names no usable HTTP proxy gives none.
    static HttpProxy Parse(const wxString& address, const wxString& noProxy = wxString());
    static HttpProxy FromEnvironment();

    // Any thread.
    static HttpProxy GetDefault();
    static void SetDefault(const HttpProxy& proxy);

    bool IsSet() const { return !m_host.empty(); }
    // Whether a request for host:port goes through this proxy.
    bool Serves(const wxString& host, unsigned short port) const;

    const wxString& Host() const { return m_host; }
    unsigned short Port() const { return m_port; }
    // Percent-decoded from the address; an empty user means no credentials.
    const wxString& User() const { return m_user; }
    const wxString& Password() const { return m_password; }
    // "http://host:port/", without the credentials: for messages.
    wxString Address() const;

    // Tells once per process and proxy address, on the standard error, that the proxy
    // refused our credentials (or asked for some), so a user can see why nothing arrives.
    void ReportAuthenticationRequired() const;

private:
    struct Exception {
        wxString name; // lower case, without a leading dot
        int port;      // -1: any
    };

    wxString m_host;
    unsigned short m_port = 80;
    wxString m_user;
    wxString m_password;
    bool m_bypassAll = false;
    std::vector<Exception> m_exceptions;
};
