// The translation table of the game's interface texts and its lookup. Exact
// entries replace a whole text; prefix entries replace the fixed start of a
// text and keep its variable rest (a name, a number, a key). Texts from the
// game's stage data and message files are not translated here.
#include "platform/translate.h"
#include "platform/utf8.h"
#include <SDL2/SDL.h>
#include <cstdint>
#include <cstring>

int g_port_lang = LANG_PT;

namespace {

struct lang_entry { const char* game; const char* pt; int prefix; };

const lang_entry TABLE[] = {
    {"Press any key to start!", "Aperte qualquer tecla para começar!", 0},
    {"Please insert Name, player ", "Digite o nome, jogador ", 1},
    {"Player 1: ", "Jogador 1: ", 1},
    {"Player 2: ", "Jogador 2: ", 1},
    {"1 PLAYER", "1 JOGADOR", 0},
    {"2 PLAYER", "2 JOGADORES", 0},
    {"Load Game", "Carregar jogo", 0},
    {"Save Game? ", "Salvar o jogo? ", 1},
    {"Don't Save", "Não salvar", 0},
    {"Could not load the savegame", "Não foi possível carregar o jogo salvo", 0},
    {"Game settings", "Opções do jogo", 0},
    {"Apply changes", "Aplicar mudanças", 0},
    {"Key Config", "Configurar teclas", 0},
    {"Volume Control", "Volume", 0},
    {"Multiplayer: Player 1", "Multijogador: Jogador 1", 0},
    {"Multiplayer: Player 2", "Multijogador: Jogador 2", 0},
    {"Ship Movements: Arcade", "Movimento da nave: Arcade", 0},
    {"Ship Movements: Realistic", "Movimento da nave: Realista", 0},
    {"Force Mode Key: Normal", "Tecla do modo de força: Normal", 0},
    {"Force Mode Key: Beam Alternation", "Tecla do modo de força: Troca de raio", 0},
    {"Pyrocore Particles: Auto-Arrange", "Partículas do Pyrocore: Automático", 0},
    {"Pyrocore Particles: Manual-Arrange", "Partículas do Pyrocore: Manual", 0},
    {"Rotation of Particles: ", "Rotação das partículas: ", 1},
    {"Force Control/Particles: ", "Controle de força/partículas: ", 1},
    {"Strength of the vibration: ", "Força da vibração: ", 1},
    {"Force Feedback: ", "Vibração: ", 1},
    {"Force Mode: ", "Modo de força: ", 1},
    {"Spacestation Bonus", "Bônus da estação espacial", 0},
    {"Fine Ending!", "Final perfeito!", 0},
    {" ranked at place ", " ficou em ", 1},
    {". Place!)", "º lugar!)", 0},
    {"Press: ", "Aperte: ", 1},
    {"Press:", "Aperte:", 1},
    {"Score", "Pontos", 0},
    {"Page Up", "Page Up", 0},
};
enum { TABLE_COUNT = sizeof TABLE / sizeof TABLE[0] };

struct text_log { int checked; int on; uint32_t seen[LANG_SEEN_MAX]; int ns; };
text_log g_text_log;

// Texts that differ only in their numbers (scores, counters) count as one.
void log_text(const char* text, int len) {
    if (!g_text_log.checked) {
        g_text_log.checked = 1;
        g_text_log.on = SDL_getenv("QUORB_LOG_TEXT") != nullptr;
    }
    if (!g_text_log.on) return;
    uint32_t h = 0x811C9DC5u;
    for (int i = 0; i < len; i++) {
        uint8_t c = (uint8_t)text[i];
        if (c >= '0' && c <= '9') c = '#';
        h = (h ^ c) * 16777619u;
    }
    for (int i = 0; i < g_text_log.ns; i++)
        if (g_text_log.seen[i] == h) return;
    if (g_text_log.ns >= LANG_SEEN_MAX) return;
    g_text_log.seen[g_text_log.ns++] = h;
    SDL_Log("texto: \"%.*s\"", len, text);
}

bool matches(const lang_entry& e, const char* text, int len) {
    int n = (int)strlen(e.game);
    if (e.prefix) return len >= n && memcmp(text, e.game, (size_t)n) == 0;
    return len == n && memcmp(text, e.game, (size_t)n) == 0;
}

} // namespace

void lang_reset_for_tests() { g_text_log = text_log{}; }

int lang_translate(const char* text, int len, char* out, int size) {
    if (text && len > 0) log_text(text, len);
    if (!text || len < 1 || g_port_lang != LANG_PT || !out || size < 1) return 0;
    const lang_entry* e = nullptr;
    for (int i = 0; i < TABLE_COUNT && !e; i++)
        if (matches(TABLE[i], text, len)) e = &TABLE[i];
    if (!e) return 0;
    int n = 0;
    // The table is UTF-8; the game's text is Latin-1 (one byte per character).
    const char* p = e->pt;
    for (uint32_t c; n < size - 1 && (c = utf8_next(&p)) != 0;) out[n++] = (char)(c <= 0xFF ? c : '?');
    if (e->prefix)
        for (int i = (int)strlen(e->game); i < len && n < size - 1; i++) out[n++] = text[i];
    out[n] = 0;
    return n;
}
