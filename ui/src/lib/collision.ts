// What copying does when a file of the same name is already at the target: the export
// and the clean-up's keeper copies share one choice.

export const kCollisionStrategies = ["rename", "skip", "overwrite"] as const;
export type CollisionStrategy = (typeof kCollisionStrategies)[number];

// Its short name ("Rename destination", "Skip file", "Overwrite").
export const collisionTextKey = (strategy: CollisionStrategy) => `collision.${strategy}`;
