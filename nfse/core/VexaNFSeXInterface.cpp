/*
 * Gives the provider interface its default behaviour: the file and node reads end in the
 * provider's own LerIni and LerXML, and a document counts as a single invoice.
 */
#include "VexaNFSeXInterface.hpp"

#include "VexaIniFile.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.FilesIO.hpp"

namespace vexa {

bool IVexaNFSeXProvider::LerIniArquivo(const std::string& aArquivo, TNFSe& aNFSe) {
  TMemIniFile ini;
  // The qualifier is needed: inside the class the plain name finds this method, which hides the
  // namespace function.
  vexa::LerIniArquivo(aArquivo, ini);
  return LerIni(ini.GetText(), aNFSe);
}

bool IVexaNFSeXProvider::LerXMLDoNo(const std::string& aXML, const TVexaXmlNode& ANo, TNFSe& aNFSe,
                                    TtpXML& ATipo, std::string& aXmlTratado) {
  return LerXML(aXML.empty() ? DocumentoRecebido(ANo) : aXML, aNFSe, ATipo, aXmlTratado);
}

std::vector<const TVexaXmlNode*> IVexaNFSeXProvider::NotasDoDocumento(const TVexaXmlNode& ARaiz) { return {&ARaiz}; }

std::vector<std::string> IVexaNFSeXProvider::NotasDoTexto(const std::string& ATexto) { return {ATexto}; }

const std::vector<std::string>& IVexaNFSeXProvider::AlertasLeitura() const {
  // Static, so that the returned reference outlives the call.
  static const std::vector<std::string> nenhum;
  return nenhum;
}

bool IVexaNFSeXProvider::SituacaoLoteConcluida(const TNFSeConsultaSituacaoResponse& ASituacao) const {
  // Blank or non-numeric text becomes 0 and so does not end the polling; "2" does not either, "3"
  // and "4" do.
  return StrToIntDef(Trim(ASituacao.Situacao), 0) >= 3;
}

std::string IVexaNFSeXProvider::ProtocoloConsultaLote(const TNFSeEmiteResponse& AEnvio,
                                                      const TNFSeConsultaSituacaoResponse*) const {
  return AEnvio.Protocolo;
}

}  // namespace vexa
