import type { ResourceTree } from "../translate";

// English texts of face tagging in the viewer (and of naming in the people capsule).

export const lightboxFaces: ResourceTree = {
  faceTagging: "Face tagging",
  faceTaggingPhoto: "Detect faces on-device, click a face box, and save a name for future matching.",
  faceTaggingVideo:
    "Detect faces on one frame at a time (pause or scrub), click a face box, and save a name. Run Detect again at another timestamp to add people who appear later — new faces are kept alongside earlier ones.",
  videoFacePauseDetectHint:
    "Pause (or use the current playback position), then tap Detect faces — each run adds faces for that moment so different people in different parts of the clip can all be tagged.",
  detector: "Detector",
  recognizer: "Recognizer",
  ready: "ready",
  missing: "missing",
  detectFaces: "Detect faces",
  detectedMatched_one: "Detected {{count}} face, auto-matched {{matched}} to known people.",
  detectedMatched_other: "Detected {{count}} faces, auto-matched {{matched}} to known people.",
  detectedOnly_one: "Detected {{count}} face.",
  detectedOnly_other: "Detected {{count}} faces.",
  noFacesPhoto: "No faces detected in this photo.",
  noFacesVideo: "No faces detected on the representative video frame.",
  facesSection: "Faces ({{count}})",
  faceSlot: "Face {{n}}",
  unnamed: "Unnamed",
  matchPct: "{{pct}}%",
  faceTitleNamed: "Face {{n}}: {{name}}",
  faceTitleUnnamed: "Face {{n}} (unnamed)",
  nameThisPerson: "Name this person",
  nameHint: "Pick an existing person below or type a new name; same person id is reused for matching.",
  changeAssignmentTitle: "Assign or change this person",
  changeAssignmentHint: "This face is already linked to someone — edit the name, pick from the list, or clear below.",
  namePlaceholder: "Type or pick existing…",
  save: "Save",
  updateAssignment: "Update",
  faceTagSaved: "Face tag saved.",
  clearAssigned: "Clear assigned name",
  removedName: "Removed the assigned name.",
  clickFacePhoto: "Click a face box or a row in the list to tag it.",
  clickFaceVideo: "Click a face box on the representative frame or a row in the list to tag it.",
};
