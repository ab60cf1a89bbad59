// Apart from the rest of the front end: Xlib's headers define names (None, Display, Status)
// that clash with the kit's.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace kit::detail {

int displayConnectionFd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
        return ConnectionNumber(info.info.x11.display);
#else
    (void)window;
#endif
    return -1;
}

}  // namespace kit::detail
