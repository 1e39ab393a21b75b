#include "SilTecnologia.Provider.hpp"

#include <vector>

#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSilTecnologia> RegSilTecnologia(proSilTecnologia,
                                                                                            {ve100});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSilTecnologia203> RegSilTecnologia203(proSilTecnologia,
                                                                                                  {ve203});

// What both layouts share: the message in CDATA inside "xml", no action, the prefix of
// the operations declared on the envelope with the ABRASF web-service namespace.
void CorpoSilTecnologia(TFamiliaABRASF& f, const char* APrefixo) {
  f.Corpo = {ftCDATA, "", "xml", crNenhuma};
  f.Namespaces = {{APrefixo, TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF)}};
}

TFamiliaABRASFv1 MontarFamiliaSilTecnologia() {
  TFamiliaABRASFv1 f;
  f.Operacoes = {
      {tmRecepcionar, {"ns2:recepcionarLoteRps"}, "", {"return", "EnviarLoteRpsResposta"}},
      {tmConsultarLote, {"ns2:consultarLoteRps"}, "", {"return", "ConsultarLoteRpsResposta"}},
      {tmConsultarSituacao, {"ns2:consultarSituacaoLoteRPS"}, "", {"return", "ConsultarSituacaoLoteRpsResposta"}},
      {tmConsultarNFSePorRps, {"ns2:consultarNFSePorRPS"}, "", {"return", "ConsultarNfseRpsResposta"}},
      {tmConsultarNFSe, {"ns2:consultarNfse"}, "", {"return", "ConsultarNfseResposta"}},
      {tmCancelarNFSe, {"ns2:cancelarNfse"}, "", {"return"}},
  };
  CorpoSilTecnologia(f, "ns2");
  // A well-formed answer is read as received; the text steps mend one that is not.
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpParseText), TPassoLimpeza(lpRemoverDeclaracaoXML)};

  TConfigFamiliaABRASF& c = f.Config;
  c.UseCertificateHTTP = false;
  c.Assinar = {&TConfigAssinar::LoteRps};
  c.IncluirURI = false;
  return f;
}

TFamiliaABRASF MontarFamiliaSilTecnologia203() {
  TFamiliaABRASF f;
  f.Operacoes = OperacoesPadraoABRASFv2("nfse:", std::nullopt, neOperacaoMinuscula, "return");
  // Both services-rendered and services-taken queries answer as the NFS-e query does.
  for (TOperacaoFamilia& o : f.Operacoes)
    if (o.Metodo == tmConsultarNFSeServicoPrestado || o.Metodo == tmConsultarNFSeServicoTomado)
      o.Respostas = {"return", "ConsultarNfseResposta"};
  CorpoSilTecnologia(f, "nfse");
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpRemoverCaracteresDesnecessarios),
               TPassoLimpeza(lpParseText), TPassoLimpeza(lpRemoverDeclaracaoXML), TPassoLimpeza(lpRemoverIdentacao)};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.03";
  c.ConsultaPorFaixaPreencherNumNfseFinal = true;
  c.QuebradeLinha = "\\s\\n";
  c.Assinar = {&TConfigAssinar::LoteRps,
               &TConfigAssinar::ConsultarLote,
               &TConfigAssinar::ConsultarNFSeRps,
               &TConfigAssinar::ConsultarNFSePorFaixa,
               &TConfigAssinar::ConsultarNFSeServicoPrestado,
               &TConfigAssinar::ConsultarNFSeServicoTomado,
               &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe,
               &TConfigAssinar::RpsSubstituirNFSe};
  c.IncluirURI = false;
  return f;
}

// The text of the first "return" element of the answer (whatever its prefix), trimmed;
// empty when the answer is not XML or has none. ARaiz tells whether that element is the
// answer's root (the service gave no ABRASF answer at all).
std::string TextoReturn(const std::string& AResposta, bool& ARaiz) {
  ARaiz = false;
  if (AResposta.find("return") == std::string::npos) return {};
  TVexaXmlDocument d;
  try {
    d.LoadFromXml(AResposta);
  } catch (const std::exception&) {
    return {};
  }
  std::vector<const TVexaXmlNode*> pendentes;
  if (d.Root() != nullptr) pendentes.push_back(d.Root());
  // Depth first, in document order.
  while (!pendentes.empty()) {
    const TVexaXmlNode* no = pendentes.back();
    pendentes.pop_back();
    if (no->LocalName() == "return") {
      ARaiz = no == d.Root();
      return Trim(no->Content());
    }
    const TVexaXMLNodeList& filhos = no->Childrens();
    for (int i = filhos.Count() - 1; i >= 0; --i) pendentes.push_back(filhos.Item(i));
  }
  return {};
}

}  // namespace

const TFamiliaABRASFv1& TVexaNFSeProviderSilTecnologia::Familia() const {
  static const TFamiliaABRASFv1 f = MontarFamiliaSilTecnologia();
  return f;
}

const TFamiliaABRASF& TVexaNFSeProviderSilTecnologia203::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaSilTecnologia203();
  return f;
}

void TVexaNFSeProviderSilTecnologia203::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  TVexaNFSeProviderFamilia::TratarRetornoEmitir(Response);
  bool raiz = false;
  const std::string texto = TextoReturn(Response.ArquivoRetorno, raiz);
  // An answer that is only the service's text is no success, whatever the send mode (an
  // asynchronous lot would otherwise end successful without a protocol).
  if (texto.empty() || (Response.Erros().Count() == 0 && !raiz)) return;
  TNFSeEventoCollectionItem& item = Response.Erros().New();
  item.Descricao = texto;
}

}  // namespace vexa
