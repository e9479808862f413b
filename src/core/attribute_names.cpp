// Display names of the attribute, phase and zone codes. The texts are the game's own,
// trailing spaces and spellings included: listings line up on them.
#include "core/game_state.h"

const char* const AttributeNames[kAttributeCount] = {
    "None",              // 0
    "Land",              // 1  card types 1..7
    "Creature",          // 2
    "Enchanted",         // 3
    "Enchantment",       // 4
    "Artifact",          // 5
    "Sorcery ",          // 6
    "Instant ",          // 7
    "gain life",         // 8  abilities and spell effects
    "flying",            // 9
    "can't be block",    // 10
    "trample",           // 11
    "haste",             // 12
    "regenerate",        // 13
    "attack don't tap",  // 14
    "discard",           // 15
    "first strike",      // 16
    "destroy",           // 17
    "unsummon",          // 18
    "raise dead",        // 19
    "counter spell",     // 20
    "prevent",           // 21
    "Colorless",         // 22 colours and land kinds
    "Plain  ",           // 23
    "Island ",           // 24
    "Swamp  ",           // 25
    "Moutain",           // 26
    "Forest ",           // 27
    "draw",              // 28 effect kinds
    "as instant",        // 29
    "gain life",         // 30
    "draw and discard",  // 31
    "power",             // 32
    "lose life",         // 33
    "damage",            // 34
    "DEATH",             // 35 status flags
    "LIFE",              // 36
    "SICKNESS",          // 37
    "SHIELD",            // 38
    "BEGINNING",         // 39 phases 0..11
    "UPKEEP",            // 40
    "DRAW",              // 41
    "MAIN 1",            // 42
    "ATTACK",            // 43
    "DECLARE ATTACK",    // 44
    "BLOCK",             // 45
    "DECLARE BLOCK",     // 46
    "CLEAR ATTACK",      // 47
    "MAIN 2",            // 48
    "DISCARD",           // 49
    "ENDING",            // 50
    "Library",           // 51 zones 0..8
    "Hand",              // 52
    "Play",              // 53
    "Attack",            // 54
    "Block",             // 55
    "Graveyard",         // 56
    "Stack",             // 57
    "Remove from play",  // 58
    "Sideboard",         // 59
};
