/*
 * Keeps the print settings consistent as they are set and turns numbers into printed text.
 * SetPathPDF hands a file name on to SetNomeDocumento, which in turn writes a folder part straight
 * into FPathPDF, so a full name given to either one ends up split between the two fields.
 * GetPathPDF works out the folder anew on each call, and the number formatters choose between mask
 * and decimal count by CasasDecimais.Formato.
 */
#include "VexaDFeReport.hpp"

#include <algorithm>
#include <cmath>

#include "VexaUtil.Base.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

void TCasasDecimais::SetqCom(int AValue) { FqCom = std::clamp(AValue, 0, 4); }
void TCasasDecimais::SetvUnCom(int AValue) { FvUnCom = std::clamp(AValue, 0, 10); }
void TCasasDecimais::SetAliquota(int AValue) { FAliquota = std::clamp(AValue, 0, 4); }

void TVexaDFeReport::SetNumCopias(int AValue) {
  if (AValue >= 0) FNumCopias = AValue;
}

std::string TVexaDFeReport::GetPathPDF() {
  std::string pasta = Trim(FPathPDF);
  if (pasta.empty()) pasta = ProgramHomePath() + "pdf/";
  if (UsaSeparadorPathPDF) pasta = PathWithDelim(GetSeparadorPathPDF(pasta));
  return pasta;
}

void TVexaDFeReport::SetPathPDF(const std::string& AValue) {
  if (AValue == FPathPDF) return;
  std::string pasta = Trim(AValue);
  std::string arquivo;
  std::string dir, nome, ext;
  ParseNomeArquivo(pasta, dir, nome, ext);
  // An extension is what marks the last part as a file: "notas/a.pdf" is split into folder and
  // file name, while "notas/a" is taken whole as a folder.
  if (!ext.empty()) {
    arquivo = nome + ext;
    pasta = dir;
  }
  if (!pasta.empty()) FPathPDF = PathWithDelim(pasta);
  if (!arquivo.empty()) SetNomeDocumento(arquivo);
}

void TVexaDFeReport::SetNomeDocumento(const std::string& AValue) {
  if (AValue == FNomeDocumento) return;
  std::string dir, nome, ext;
  ParseNomeArquivo(Trim(AValue), dir, nome, ext);
  if (!dir.empty()) FPathPDF = PathWithDelim(dir);
  if (nome.empty() && ext.empty()) return;
  FNomeDocumento = nome + (ext.empty() ? ".pdf" : ext);
}

std::string TVexaDFeReport::GetSeparadorPathPDF(const std::string& APathInicial) { return APathInicial; }

std::string TVexaDFeReport::FormatarQuantidade(double dValor, bool ForcarDecimais) {
  const double fracao = dValor - std::trunc(dValor);
  // trunc keeps the sign, so -2.5 leaves a fraction of -0.5 and takes this short form. Written as
  // !(fracao > 0), the test also sends NaN here.
  if (!(fracao > 0) && !ForcarDecimais) return FloatToStrGeneral(dValor, ',');
  if (CasasDecimais.Formato == tdetMascara) return FormatFloatBr(dValor, CasasDecimais.MaskqCom);
  return FormatFloatBr(dValor, FloatMask(static_cast<int16_t>(CasasDecimais.qCom())));
}

std::string TVexaDFeReport::FormatarValorUnitario(double dValor) {
  if (CasasDecimais.Formato == tdetMascara) return FormatFloatBr(dValor, CasasDecimais.MaskvUnCom);
  return FormatFloatBr(dValor, FloatMask(static_cast<int16_t>(CasasDecimais.vUnCom())));
}

std::string TVexaDFeReport::FormatarAliquota(double dValor) {
  if (CasasDecimais.Formato == tdetMascara) return FormatFloatBr(dValor, CasasDecimais.MaskAliquota);
  return FormatFloatBr(dValor, FloatMask(static_cast<int16_t>(CasasDecimais.Aliquota())));
}

}  // namespace vexa
