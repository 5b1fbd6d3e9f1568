// The translator with the test game "integ" as the one game it knows, so that the integration
// programs' ROM sets can be translated like the game's.
#include "tools/translate/translate.h"

extern const game_descriptor built_in_game;

int main(int argc, char** argv)
{
    static const game_descriptor* const games[] = {&built_in_game};
    return translate_main(argc, argv, games, 1);
}
