#include "FISSLex.Provider.hpp"

#include <exception>

#include "VexaDFe.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXConversao.Provedor.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

using abrasf::Componente;
using abrasf::LerResposta;

namespace {

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderFISSLex> RegFISSLex(proFISSLex);

constexpr const char* NameSpaceFISSLex = "FISS-LEX";

// One service: "fiss:WS_" + AServico + ".Execute" holding the data element, the action
// "FISS-LEXaction/AWS_" + AServico in capitals + ".Execute".
TOperacaoFamilia OperacaoFISSLex(TMetodo AMetodo, const std::string& AServico, const std::string& ADados,
                                 std::vector<std::string> ARespostas) {
  return {AMetodo, {"fiss:WS_" + AServico + ".Execute", "fiss:" + ADados}, "AWS_" + UpperCase(AServico) + ".Execute",
          std::move(ARespostas)};
}

TFamiliaABRASFv1 MontarFamiliaFISSLex() {
  TFamiliaABRASFv1 f;
  f.Operacoes = {
      OperacaoFISSLex(tmRecepcionar, "RecepcionarLoteRps", "Enviarloterpsenvio",
                      {"Enviarloterpsresposta", "EnviarLoteRpsResposta"}),
      OperacaoFISSLex(tmConsultarLote, "ConsultaLoteRps", "Consultarloterpsenvio", {}),
      OperacaoFISSLex(tmConsultarSituacao, "ConsultarSituacaoLoteRps", "Consultarsituacaoloterpsenvio",
                      {"Consultarsituacaoloterpsresposta"}),
      OperacaoFISSLex(tmConsultarNFSePorRps, "ConsultaNfsePorRps", "Consultarnfserpsenvio", {}),
      OperacaoFISSLex(tmConsultarNFSe, "ConsultaNfse", "Consultarnfseenvio", {}),
      OperacaoFISSLex(tmCancelarNFSe, "CancelarNfse", "Cancelarnfseenvio",
                      {"Cancelarnfseresposta", "CancelarNfseResposta"}),
  };
  // The message directly inside the data element; escaped or not by operation (the
  // client's MontarCorpo).
  f.Corpo = {ftXml, "", "", crNenhuma};
  f.Namespaces = {{"fiss", TTextoFamilia::Fixo(NameSpaceFISSLex)}};
  f.AcaoBase = TTextoFamilia::Fixo(std::string(NameSpaceFISSLex) + "action/");
  // A well-formed answer is read as received (the walk decodes an escaped answer element
  // one level).
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpParseText), TPassoLimpeza(lpRemoverIdentacao)};

  f.Config.Assinar = {&TConfigAssinar::LoteRps};
  f.Escritor.Ocorrencias = {{&TNFSeW_ABRASFv1::NrOcorrOutrasInformacoes, 0}};
  return f;
}

// The ABRASF root of the four queries, whose children are what the service takes.
const char* RaizConsulta(TMetodo AMetodo) {
  switch (AMetodo) {
    case tmConsultarSituacao: return "ConsultarSituacaoLoteRpsEnvio";
    case tmConsultarLote: return "ConsultarLoteRpsEnvio";
    case tmConsultarNFSePorRps: return "ConsultarNfseRpsEnvio";
    case tmConsultarNFSe: return "ConsultarNfseEnvio";
    default: return nullptr;
  }
}

// The children of AXml's root element when its local name is ARaiz (the root's own
// prefix and declarations left behind); false when the message's root is another or
// the message is not XML.
bool ConteudoDaRaiz(const std::string& AXml, const std::string& ARaiz, std::string& AConteudo) {
  TVexaXmlDocument d;
  try {
    d.LoadFromXml(AXml);
  } catch (const std::exception&) {
    return false;
  }
  if (d.Root() == nullptr || d.Root()->LocalName() != ARaiz) return false;
  AConteudo = d.Root()->InnerXml();
  return true;
}

// The NFS-e elements of the list "ListaNfse" of the root's child AResposta: its
// "CompNfse" children, else its "ComplNfse"; none records X202 without the list, X203
// without an element.
TVexaXmlNodeArray NosNfse(TVexaXmlNode* ARoot, const char* AResposta, TNFSeWebserviceResponse& Response) {
  TVexaXmlNode* Lista = Filho(Filho(ARoot, AResposta), "ListaNfse");
  if (Lista == nullptr) {
    TVexaNFSeXProvider::AdicionarErro(Response, Cod202, Desc202);
    return {};
  }
  TVexaXmlNodeArray r = Lista->Childrens().FindAllAnyNs("CompNfse");
  if (r.empty()) r = Lista->Childrens().FindAllAnyNs("ComplNfse");
  if (r.empty()) TVexaNFSeXProvider::AdicionarErro(Response, Cod203, Desc203);
  return r;
}

// X203 naming the element an NFS-e of the answer lacks.
std::string SemElemento(const char* ACaminho) {
  return std::string(Desc203) + " (" + ACaminho + " não encontrado em CompNfse)";
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

std::string TVexaNFSeXWebserviceFISSLex::MontarCorpo(const TOperacaoFamilia& AOperacao,
                                                    const std::string& ACabecalho, const std::string& AMSG) {
  const bool escapado = AOperacao.Metodo == tmRecepcionar || AOperacao.Metodo == tmCancelarNFSe;
  return TVexaNFSeXWebserviceFamiliaABRASF::MontarCorpo(AOperacao, ACabecalho, escapado ? EscaparTextoXml(AMSG) : AMSG);
}

// ---------------------------------------------------------------------------------------
// Provider

const TFamiliaABRASFv1& TVexaNFSeProviderFISSLex::Familia() const {
  static const TFamiliaABRASFv1 f = MontarFamiliaFISSLex();
  return f;
}

void TVexaNFSeProviderFISSLex::Configuracao() {
  TVexaNFSeProviderFamiliaV1::Configuracao();
  ConfigGeral().Identificador = "id";
  ConfigGeral().Particularidades().PermiteTagOutrasInformacoes = true;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderFISSLex::CriarServiceClient(TMetodo AMetodo) {
  const std::string URL = ExigirURL(AMetodo);
  // The catalogue gives an operation without a key of its own the reception's address.
  if (AMetodo != tmRecepcionar && URL == GetWebServiceURL(tmRecepcionar)) {
    const std::string chave = [&] {
      switch (AMetodo) {
        case tmConsultarSituacao: return "ConsultarSituacao";
        case tmConsultarLote: return "ConsultarLote";
        case tmConsultarNFSePorRps: return "ConsultarNFSeRps";
        case tmConsultarNFSe: return "ConsultarNFSe";
        default: return "CancelarNFSe";
      }
    }();
    LevantarFaltaCatalogo(FaltaChaveCatalogo(chave, AmbienteComponente()));
  }
  return TVexaNFSeProviderFamiliaV1::CriarServiceClient(AMetodo);
}

void TVexaNFSeProviderFISSLex::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  TVexaNFSeProviderFamiliaV1::ValidarSchema(Response, aMetodo);
  const char* raiz = RaizConsulta(aMetodo);
  if (raiz == nullptr) return;
  std::string conteudo;
  if (!ConteudoDaRaiz(Response.ArquivoEnvio, raiz, conteudo)) {
    AdicionarErro(Response, Cod800, std::string(Desc800) + "elemento " + raiz + " não encontrado na mensagem.");
    return;
  }
  ReescreverEnvio(Response, [&](const std::string&) { return conteudo; });
}

void TVexaNFSeProviderFISSLex::TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    Response.Sucesso = Response.Erros().Count() == 0;
    // Also after errors; empty without the element.
    Response.Situacao = LerStr(Root, "SituacaoLoteRps");
    TIndiceNotas enviadas(Componente(FAOwner).NotasFiscais());
    for (TVexaXmlNode* No : NosNfse(Root, "Consultarloterpsresposta", Response)) {
      TVexaXmlNodeArray Itens = No->Childrens().FindAllAnyNs("tcCompNfse");
      if (Itens.empty()) Itens.push_back(No);
      for (TVexaXmlNode* Item : Itens) {
        if (!PreencherNotaRespostaConsultaLoteRps(Filho(Item, "Nfse"), Item, Response, enviadas)) {
          AdicionarErro(Response, Cod203, Desc203);
          return;
        }
        Response.Situacao = "4";
      }
    }
  });
}

void TVexaNFSeProviderFISSLex::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  Componente(FAOwner).NotasFiscais().Clear();
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    Response.Sucesso = Response.Erros().Count() == 0;
    TVexaXmlNode* No = Filho(Filho(Root, "Consultarnfserpsresposta"), "CompNfse");
    if (No == nullptr) No = Filho(Root, "ComplNfse");
    if (No == nullptr) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    TVexaXmlNode* Alvo = Filho(No, "tcCompNfse");
    if (Alvo == nullptr) Alvo = No;
    LerCancelamento(Alvo, Response);
    TVexaXmlNode* Nfse = Filho(Alvo, "Nfse");
    if (Nfse == nullptr) return;
    TVexaXmlNode* InfNfse = Filho(Nfse, "InfNfse");
    if (InfNfse == nullptr) {
      AdicionarErro(Response, Cod203, SemElemento("Nfse/InfNfse"));
      return;
    }
    CarregarNfseConsultaRps(InfNfse, *No, Response);
  });
}

void TVexaNFSeProviderFISSLex::TratarRetornoConsultaNFSe(TNFSeConsultaNFSeResponse& Response) {
  Componente(FAOwner).NotasFiscais().Clear();
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    Response.Sucesso = Response.Erros().Count() == 0;
    for (TVexaXmlNode* No : NosNfse(Root, "Consultarnfseresposta", Response)) {
      TVexaXmlNode* Tc = Filho(No, "tcCompNfse");
      TVexaXmlNode* Nfse = Filho(Tc != nullptr ? Tc : No, "Nfse");
      if (Nfse == nullptr) {
        AdicionarErro(Response, Cod203, Desc203);
        return;
      }
      // The whole element, as received, into a new invoice (the list was emptied).
      if (!PreencherNotaRespostaConsultaNFSe(Nfse, No, Response))
        AdicionarErro(Response, Cod203, SemElemento("Nfse/InfNfse"));
    }
  });
}

}  // namespace vexa
