#include "transport.hpp"
#include "xcrash-reporter/crash_reporter.hpp"
#include "xdirs/xdirs.hpp"
#include "xlog/log.hpp"

namespace xcrash_reporter::xinit {

std::optional<Guard> init(std::string_view release)
{
    // The built-in report address is empty: only the environment gives one.
    Options built_in;
    built_in.release = std::string(release);
    return init(std::move(built_in), process_env);
}

std::optional<Guard> init(Options built_in, const Getenv& getenv)
{
    apply_env_defaults(built_in, getenv);
    if (built_in.accept_invalid_certs)
        XLOG_WARN("xcrash_reporter::xinit",
                  "SSL_VERIFY=false: crash reports are sent without checking the server's certificate");
    if (built_in.dsn && built_in.crash_dir.empty())
        built_in.crash_dir = xdirs::data_dir() / "crash-reports";
    auto client = std::make_shared<Client>(std::move(built_in));
    if (client->is_enabled())
        detail::install_crash_handler(client->options());
    bind_client(client);
    XLOG_INFO("xcrash_reporter::xinit", "crash reporter is initialized");
    return Guard(std::move(client));
}

} // namespace xcrash_reporter::xinit
