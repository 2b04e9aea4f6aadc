#pragma once

#include "core/HttpClient.h"

#include <wx/protocol/http.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CurlSession;

// Standard Base64 (RFC 4648), always one line however long the input.
wxString Base64Encode(const unsigned char* data, size_t length);
// "Basic " and the Base64 of "user:password" in UTF-8: the value of a credentials header.
wxString BasicCredentials(const wxString& user, const wxString& password);

// wxHTTP with HTTP Basic authentication, over libcurl: with a user name set, every request
// carries an "Authorization" header built from the credentials stored at that moment, and only
// that request. http and https alike; certificates are always verified. Requests go through
// the proxy that the environment names, as curl reads it (http_proxy, https_proxy, all_proxy,
// no_proxy), unless SetProxy() says otherwise; a proxy's credentials, percent-encoded in its
// address, go to the proxy alone. A compressed body is asked for and arrives decompressed.
//
// The connections stay open for the next request of the same client, and when the client is
// deleted, for the next client (CurlSessionPool). Up to five redirects are followed, over http
// and https (see CurlSession).
//
// Safe on a worker thread: every wait is bounded and notices a stop request within a tenth of
// a second (see CurlSession for the times). One thread at a time.
class wxHTTP2 : public HttpClient {
public:
    static constexpr int LOOKUP_SECONDS = 10;
    static constexpr int BODY_WAIT_SECONDS = 30;
    static constexpr size_t MIN_BODY_RATE = 8 * 1024;

    wxHTTP2();
    ~wxHTTP2() override;

    void SetScheme(const wxString& scheme) override;
    // Where the requests that follow go; the network is not touched before GetInputStream.
    // Port 0 is the scheme's own. False for an empty host.
    bool Connect(const wxString& host, unsigned short port) override;
    bool Connect(const wxString& host) override { return Connect(host, 0); }

    // Like wxHTTP's: null when no reply came and on replies of 400 and above (GetResponse()
    // tells the code, GetFailure() why); afterwards GetHeader() gives the reply's headers. The
    // stream must be deleted before the client.
    wxInputStream* GetInputStream(const wxString& path) override;
    FailureReason GetFailure() const override;

    // wxProtocol's setters are not virtual: these store into the same members, so setting the
    // credentials through a base pointer counts as well.
    void SetUser(const wxString& user) { m_username = user; }
    void SetPassword(const wxString& password) { m_password = password; }

    // Extra headers put on every request; "Host" this way replaces the address's own. A second
    // call with the same name replaces the value.
    void SetFixedHeader(const wxString& name, const wxString& value);

    // The proxy for the requests that follow ("http://user:password@host:port/", or empty for
    // none), instead of the environment's.
    void SetProxy(const wxString& address) { m_proxy = address; }
    // Whether a compressed body is asked for (the default); a caller that compares the
    // announced length with what it read turns it off.
    void SetCompression(bool compressed) { m_compressed = compressed; }
    // The query holds a secret (the login check's password): a redirect is followed only to the
    // same host over https; any other ends the request with its reason.
    void SetSecretQuery(bool secret) { m_secretQuery = secret; }

    bool Close() override;

private:
    // The request's headers: the caller's, the fixed ones, and the credentials of the moment
    // (or none).
    std::vector<std::string> RequestHeaders();
    // The reply's headers take the place of the request's, as in wxHTTP.
    void TakeReplyHeaders();

    std::vector<std::pair<wxString, wxString>> m_fixedHeaders;
    std::optional<wxString> m_proxy;
    bool m_compressed = true;
    bool m_secretQuery = false;
    wxString m_scheme = "http";
    // Set by Connect(): host[:port] of the requests.
    wxString m_authority;
    // Taken from the pool at the first request, given back by the destructor.
    std::unique_ptr<CurlSession> m_session;
    FailureReason m_failure;
};
