// The one place where what a card does is put into words: the effect of a sorcery or instant
// and the tap abilities of creatures and artifacts, as the listings show them.
#pragma once

// The effect text of player p's sorcery or instant c: the first effect it has, in the order
// damage, draw, discard, power, regenerate, destroy, unsummon, raise dead, counter spell,
// prevent, gain life, lose life; each text of that effect whose amounts apply.
void WriteSpellEffect(int p, int c);

// " Tap" and what the tap of player p's creature c makes, costs and does.
void WriteCreatureTap(int p, int c);

// " Tap" and the mana the tap of player p's artifact c makes.
void WriteArtifactTap(int p, int c);
