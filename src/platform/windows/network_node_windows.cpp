#include <rpc.h>
#include <windows.h>

#include <stdexcept>

#include "platform/network_node.h"
#include "platform/windows/wide_text.h"

namespace quibex::platform {

std::optional<std::uint64_t> hardware_node() {
    UUID uuid;
    RPC_STATUS status = UuidCreateSequential(&uuid);
    // Without an adapter Windows still answers, but flags the node as not unique.
    if (status == RPC_S_UUID_LOCAL_ONLY)
        return std::nullopt;
    if (status != RPC_S_OK)
        throw std::runtime_error("UuidCreateSequential failed");
    std::uint64_t node = 0;
    for (int i = 2; i < 8; ++i)
        node = (node << 8) | uuid.Data4[i];
    return node;
}

std::string host_name() {
    wchar_t buffer[256];
    DWORD size = sizeof buffer / sizeof buffer[0];
    // The host part of the DNS name, without the domain: what other systems call the host name.
    if (!GetComputerNameExW(ComputerNamePhysicalDnsHostname, buffer, &size) || size == 0)
        return "localhost";
    return narrow(std::wstring_view(buffer, size));
}

}  // namespace quibex::platform
