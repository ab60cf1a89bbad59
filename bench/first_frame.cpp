// Opens a window the size of the player's, fills it and presents that one frame the way the
// player does (SDL's window surface, no GPU renderer), then exits: the floor for the player's
// spawn to its first presented screen. Like the player, it writes the file LIRVO_FIRST_FRAME_FILE
// names right after the frame.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>

int main() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window =
        SDL_CreateWindow("first frame", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1024, 768, SDL_WINDOW_SHOWN);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface) return 1;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x20, 0x40, 0x60));
    if (SDL_UpdateWindowSurface(window) != 0) return 1;
    if (const char* path = std::getenv("LIRVO_FIRST_FRAME_FILE"); path && *path)
        if (std::FILE* f = std::fopen(path, "w")) std::fclose(f);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
