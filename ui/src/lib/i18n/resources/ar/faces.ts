import type { ResourceTree } from "../../translate";

// Arabic texts of face tagging in the viewer (and of naming in the people capsule).

export const lightboxFaces: ResourceTree = {
  faceTagging: "وسم الوجوه",
  faceTaggingPhoto: "اكتشف الوجوه على هذا الجهاز، وانقر على إطار وجه، واحفظ اسمًا لتتم مطابقته لاحقًا.",
  faceTaggingVideo:
    "تُكتشف الوجوه في إطار واحد في كل مرة (أوقف التشغيل مؤقتًا أو مرّر المقطع)، ثم انقر على إطار وجه واحفظ اسمًا. شغّل الاكتشاف مرة أخرى عند لحظة أخرى لإضافة من يظهرون لاحقًا، فتُضاف الوجوه الجديدة إلى ما سبقها.",
  videoFacePauseDetectHint:
    "أوقف التشغيل مؤقتًا (أو استخدم موضع التشغيل الحالي)، ثم اضغط «اكتشاف الوجوه»؛ كل تشغيل يضيف وجوه تلك اللحظة، فيمكن وسم كل من يظهر في أجزاء مختلفة من المقطع.",
  detector: "أداة الاكتشاف",
  recognizer: "أداة التعرّف",
  ready: "جاهزة",
  missing: "غير موجودة",
  detectFaces: "اكتشاف الوجوه",
  detectedMatched: "الوجوه المكتشفة: {{count}}، وطوبق منها تلقائيًا مع أشخاص معروفين: {{matched}}.",
  detectedOnly: "الوجوه المكتشفة: {{count}}.",
  noFacesPhoto: "لم تُكتشف وجوه في هذه الصورة.",
  noFacesVideo: "لم تُكتشف وجوه في الإطار الممثِّل للفيديو.",
  facesSection: "الوجوه ({{count}})",
  faceSlot: "الوجه {{n}}",
  unnamed: "بلا اسم",
  matchPct: "{{pct}}%",
  faceTitleNamed: "الوجه {{n}}: {{name}}",
  faceTitleUnnamed: "الوجه {{n}} (بلا اسم)",
  nameThisPerson: "سمِّ هذا الشخص",
  nameHint: "اختر شخصًا موجودًا من القائمة أدناه أو اكتب اسمًا جديدًا؛ يُعاد استخدام معرّف الشخص نفسه في المطابقة.",
  changeAssignmentTitle: "تعيين هذا الشخص أو تغييره",
  changeAssignmentHint: "هذا الوجه مرتبط بشخص بالفعل: عدّل الاسم أو اختر من القائمة أو أزل الربط أدناه.",
  namePlaceholder: "اكتب اسمًا أو اختر اسمًا موجودًا…",
  save: "حفظ",
  updateAssignment: "تحديث",
  faceTagSaved: "حُفظ وسم الوجه.",
  clearAssigned: "إزالة الاسم المعيَّن",
  removedName: "أُزيل الاسم المعيَّن.",
  clickFacePhoto: "انقر على إطار وجه أو على صف في القائمة لوسمه.",
  clickFaceVideo: "انقر على إطار وجه في الإطار الممثِّل أو على صف في القائمة لوسمه.",
};
