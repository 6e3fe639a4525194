// The clean-up suggestions the core makes, in the interface's language: each known
// card's text by its id, with its metric as the count; unknown cards keep the core's
// own text.

import type { CleanupRecipe } from "@/types/records";
import { formatNumber } from "@/lib/i18n/locale-format";

type T = (key: string, values?: Record<string, unknown>) => string;

const kCardKeys: Record<string, [string, string]> = {
  duplicates: ["cleanupRecipes.duplicatesTitle", "cleanupRecipes.duplicatesDesc"],
  blurry: ["cleanupRecipes.blurryTitle", "cleanupRecipes.blurryDesc"],
  large_video: ["cleanupRecipes.largeVideoTitle", "cleanupRecipes.largeVideoDesc"],
  name_people: ["cleanupRecipes.namePeopleTitle", "cleanupRecipes.namePeopleDesc"],
  all_good: ["cleanupRecipes.allGoodTitle", "cleanupRecipes.allGoodDesc"],
};

export interface RecipeCardText {
  id: string;
  title: string;
  description: string;
}

export function recipeCardText(card: CleanupRecipe, t: T): RecipeCardText {
  const keys = kCardKeys[card.id];
  if (!keys) return { id: card.id, title: card.title, description: card.description };
  const count = formatNumber(card.metric);
  return { id: card.id, title: t(keys[0], { count }), description: t(keys[1], { count }) };
}
