#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct evp_md_ctx_st;

namespace quibex::devserver {

// SHA-256 over data that arrives in pieces, so that uploads are hashed while they stream to disk.
class Sha256Stream {
  public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(Sha256Stream&&) noexcept;
    Sha256Stream& operator=(Sha256Stream&&) noexcept;

    void update(const char* data, std::size_t size);
    // Lower-case hex digest; the stream cannot be fed afterwards.
    std::string finish();

  private:
    struct Free {
        void operator()(evp_md_ctx_st* ctx) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> ctx_;
};

}  // namespace quibex::devserver
