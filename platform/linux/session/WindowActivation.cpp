#include "platform/WindowActivation.h"

#include "xdg-activation-v1-client-protocol.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <wayland-client.h>

// A connection of its own to the compositor: Qt 6.4 has no public way to reach its own, nor to ask it
// for a token. Without the input serial of the click, the compositor's policy decides what the token
// may activate; Sway grants it.
namespace {
constexpr int answerTimeoutMs = 1000;
// Where Qt's status item puts the token a panel hands over with a click (ProvideXdgActivationToken).
constexpr const char* tokenVariable = "XDG_ACTIVATION_TOKEN";

struct Request
{
    xdg_activation_v1* activation = nullptr;
    bool announced = false;
    bool answered = false;
    QString token;
};

void announceGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* request = static_cast<Request*>(data);
    if (request->activation == nullptr && std::strcmp(interface, xdg_activation_v1_interface.name) == 0)
        request->activation = static_cast<xdg_activation_v1*>(
            wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
}

void removeGlobal(void*, wl_registry*, uint32_t) {}

void globalsAnnounced(void* data, wl_callback*, uint32_t)
{
    static_cast<Request*>(data)->announced = true;
}

void tokenDone(void* data, xdg_activation_token_v1*, const char* token)
{
    auto* request = static_cast<Request*>(data);
    request->token = QString::fromUtf8(token);
    request->answered = true;
}

const wl_registry_listener registryListener{announceGlobal, removeGlobal};
const wl_callback_listener syncListener{globalsAnnounced};
const xdg_activation_token_v1_listener tokenListener{tokenDone};

// Dispatches the compositor's events until `flag` is set; false when it fails or does not answer in time.
bool dispatchUntil(wl_display* display, const bool& flag, const QDeadlineTimer& deadline)
{
    while (!flag) {
        if (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0)
                return false;
            continue;
        }
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return false;
        }
        pollfd connection{wl_display_get_fd(display), POLLIN, 0};
        int ready = 0;
        do {
            ready = poll(&connection, 1, static_cast<int>(deadline.remainingTime()));
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0) {
            wl_display_cancel_read(display);
            return false;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            return false;
    }
    return true;
}

QString askCompositor()
{
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr)
        return {};
    const QDeadlineTimer deadline(answerTimeoutMs);
    Request request;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &request);
    wl_callback* sync = wl_display_sync(display);
    wl_callback_add_listener(sync, &syncListener, &request);
    if (dispatchUntil(display, request.announced, deadline) && request.activation != nullptr) {
        xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(request.activation);
        xdg_activation_token_v1_add_listener(token, &tokenListener, &request);
        xdg_activation_token_v1_commit(token);
        // Unanswered by the deadline, the token stays empty: the window then shows without one.
        (void)dispatchUntil(display, request.answered, deadline);
        xdg_activation_token_v1_destroy(token);
    }
    if (request.activation != nullptr)
        xdg_activation_v1_destroy(request.activation);
    wl_callback_destroy(sync);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return request.token;
}
} // namespace

QString WindowActivation::takeToken()
{
    QString token = qEnvironmentVariable(tokenVariable);
    qunsetenv(tokenVariable);
    if (token.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        token = askCompositor();
    return token;
}
