/*
 * Shortens an address by cutting text, without checking that it is a valid URL. Query and fragment
 * go first, so a '/', '@' or ':' inside them cannot mislead the later searches.
 */
#include "http/safe_url.h"

#include "common/strings.h"

namespace quibex::http {

std::string safe_url(const std::string& url) {
    std::string rest = url;
    if (auto cut = rest.find_first_of("?#"); cut != std::string::npos)
        rest.resize(cut);
    std::string scheme;
    if (auto pos = rest.find("://"); pos != std::string::npos) {
        scheme = rest.substr(0, pos + 3);
        rest = rest.substr(pos + 3);
    }
    const auto slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    const std::string path = slash == std::string::npos ? "" : rest.substr(slash);
    // The last '@' ends the credentials: "u:p@x@Host:81" becomes "Host:81" and in the end "host".
    if (auto at = authority.rfind('@'); at != std::string::npos)
        authority = authority.substr(at + 1);
    std::string host;
    if (!authority.empty() && authority.front() == '[') {
        host = authority.substr(0, authority.find(']') + 1);  // IPv6 literal
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    return scheme + to_lower(host) + path;
}

}  // namespace quibex::http
