/* Asks the Wayland compositor for a window-activation token (xdg_activation_v1) and prints it, as a
 * desktop's launcher hands one to the program it starts (XDG_ACTIVATION_TOKEN). No serial or surface
 * goes with it: the compositor's policy decides whether it may activate anything. */
#include "xdg-activation-v1-client-protocol.h"

#include <stdio.h>
#include <string.h>
#include <wayland-client.h>

static struct xdg_activation_v1* activation;
static int done;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    (void)data;
    (void)version;
    if (strcmp(interface, xdg_activation_v1_interface.name) == 0)
        activation = wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1);
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static void token_done(void* data, struct xdg_activation_token_v1* token, const char* text)
{
    (void)data;
    (void)token;
    printf("%s\n", text);
    done = 1;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};
static const struct xdg_activation_token_v1_listener token_listener = {token_done};

int main(void)
{
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "no Wayland compositor answers\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!activation) {
        fprintf(stderr, "the compositor offers no xdg_activation_v1\n");
        wl_display_disconnect(display);
        return 1;
    }
    struct xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(activation);
    xdg_activation_token_v1_add_listener(token, &token_listener, NULL);
    xdg_activation_token_v1_commit(token);
    while (!done && wl_display_dispatch(display) != -1) {
    }
    xdg_activation_token_v1_destroy(token);
    xdg_activation_v1_destroy(activation);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return done ? 0 : 1;
}
