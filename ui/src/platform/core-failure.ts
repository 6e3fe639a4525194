// What a core call rejects with when the core names its failure by a stable code (a
// refused job: "scan_running", "enrichment_running", "people_off", "scenes_off"):
// the core's English text as the message, and the code, by which the interface words
// the failure in the chosen language. Any other failure rejects with the text alone,
// as a plain string.
export class CoreFailure extends Error {
  constructor(
    message: string,
    readonly code: string,
  ) {
    super(message);
    this.name = "CoreFailure";
  }
}
