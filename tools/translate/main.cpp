// quillon-translate: the translator's command line, with the games it knows.
#include "tools/translate/translate.h"

extern const game_descriptor translate_game_tessaroc;
extern const game_descriptor translate_game_qdemo;

int main(int argc, char** argv)
{
    static const game_descriptor* const games[] = {&translate_game_tessaroc, &translate_game_qdemo};
    return translate_main(argc, argv, games, 2);
}
