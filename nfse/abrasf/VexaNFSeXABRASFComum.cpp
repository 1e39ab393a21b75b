#include "VexaNFSeXABRASFComum.hpp"

#include <algorithm>
#include <exception>
#include <memory>

#include "VexaNFSeX.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXConversao.Servicos.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXProviderBase.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::abrasf {

TVexaNFSeX& Componente(TVexaDFe* Owner) {
  auto* c = dynamic_cast<TVexaNFSeX*>(Owner);
  if (c == nullptr) throw EVexaNFSeException("Componente VexaNFSeX não informado");
  return *c;
}

std::string Valor(std::string_view Texto) { return ParseText(Texto, false); }

std::string Elemento(const std::string& Prefixo, const std::string& Tag, const std::string& Conteudo,
                     const std::string& Atributos) {
  return "<" + Prefixo + Tag + Atributos + ">" + Conteudo + "</" + Prefixo + Tag + ">";
}

void LerResposta(TNFSeWebserviceResponse& Response, const std::function<void(TVexaXmlNode* Root)>& Ler) {
  LerResposta(Response, {}, Ler);
}

void LerResposta(TNFSeWebserviceResponse& Response, const std::vector<std::string>& Fechados,
                 const std::function<void(TVexaXmlNode* Root)>& Ler) {
  if (Response.ArquivoRetorno.empty()) {
    TVexaNFSeXProvider::AdicionarErro(Response, Cod201, Desc201);
    return;
  }
  try {
    // The client's own parse of the answer, when it kept it, is read as it stands: its
    // element is the answer as the response holds it, built whole or with closed only
    // elements this reading opens itself.
    const auto LidosAqui = [&Fechados](const std::vector<std::string>& AFechados) {
      for (const std::string& nome : AFechados)
        if (std::find(Fechados.begin(), Fechados.end(), nome) == Fechados.end()) return false;
      return true;
    };
    const auto EhAResposta = [&Response](const TVexaXmlNode& AElemento) {
      if (const TTrechoRecebido* parte = Response.ArquivoRetorno.Trecho())
        return parte->MesmaParte(AElemento.TrechoRecebido());
      return AElemento.EhXmlComoDocumento(Response.ArquivoRetorno.Texto());
    };
    if (const TRespostaAnalisada* analisada = Response.RespostaAnalisada.get();
        analisada && LidosAqui(analisada->Fechados) && EhAResposta(*analisada->Elemento)) {
      Ler(const_cast<TVexaXmlNode*>(analisada->Elemento));
      return;
    }
    // Otherwise the answer is parsed where the response holds it, not copied (the
    // document is let go here, and reading an answer does not change it); a small one
    // is built whole (kRespostaLidaInteira), a list read one element at a time never.
    TVexaXmlDocument Documento;
    const bool Inteiro = Fechados.empty() && Response.ArquivoRetorno.size() <= kRespostaLidaInteira;
    Documento.LoadFromXml(std::shared_ptr<const std::string>(std::shared_ptr<void>(), &Response.ArquivoRetorno.Texto()),
                          Inteiro ? TVexaXmlPoda{} : TVexaXmlPoda{0, Fechados});
    if (Documento.Root() == nullptr) throw EVexaXmlException("Resposta sem elemento raiz.");
    Ler(Documento.Root());
  } catch (const EVexaXmlException& E) {
    // Text the parser cannot read came back: the municipality's answer is at fault. What
    // came (status, type, size, the file it was saved in) is said with where it breaks.
    // The line and column are those of the text read: the answer as received, or the
    // document it carries inside its envelope, which is then said.
    const bool trazido =
        !Response.EnvelopeRetorno.empty() && Response.ArquivoRetorno.Texto() != Response.EnvelopeRetorno.Texto();
    TVexaNFSeXProvider::AdicionarErro(Response, Cod999,
                                      MensagemRespostaIlegivel(Response.ResumoRetorno, E.what(), trazido));
  } catch (const std::exception& E) {
    TVexaNFSeXProvider::AdicionarErroLeitura(Response, E);
  }
}

TVexaXmlNode* Aberto(TVexaXmlNode* ANo, TVexaXmlDocument& AParte) {
  if (ANo == nullptr || !ANo->TemPodado()) return ANo;
  // Taken out of the answer as its part, so that what keeps the document as received
  // keeps that part of the answer, not a copy.
  if (const TTrechoRecebido trecho = ANo->TrechoRecebido(); !trecho.empty())
    AParte.LoadFromXml(trecho);
  else
    AParte.LoadFromXml(std::make_shared<const std::string>(DocumentoRecebido(*ANo)));  // the text itself, not a copy
  return AParte.Root();
}

TComprovanteCancelamento ComprovanteCancelamento(const std::string& Envio, const std::string& AIdAttr,
                                                 const TVexaXmlNode& AConfirmacao, const std::string& AIdResposta,
                                                 const std::string& ANumeroNFSe) {
  std::string pedido = RemoverDeclaracaoXML(Envio);
  std::string id;
  TVexaXmlDocument Documento;
  try {
    Documento.LoadFromXml(Envio);
  } catch (const std::exception&) {
    Documento.Clear();  // kept as text, without its declaration
  }
  if (TVexaXmlNode* Raiz = Documento.Root()) {
    pedido = DocumentoRecebido(*Raiz);
    TVexaXmlNode* Pedido = Raiz->LocalName() == "Pedido" ? Raiz : FilhoOu(Raiz, "Pedido", "PedidoCancelamento");
    if (TVexaXmlNode* Inf = Filho(Pedido, "InfPedidoCancelamento"))
      if (const TVexaXmlAttribute* a = Inf->Attributes().Items(AIdAttr)) id = Trim(a->Content());
  }
  if (id.empty()) id = Trim(AIdResposta);
  if (id.empty()) id = Trim(ANumeroNFSe);
  return {id + "-procCancNFSe", "<Cancelamento><Envio>" + IncluirCDATASeguro(pedido) + "</Envio>" +
                                    DocumentoRecebido(AConfirmacao) + "</Cancelamento>"};
}

void LerMarcaSubstituicao(TVexaXmlNode* ANode, TNFSeWebserviceResponse& Response) {
  TVexaXmlNode* NfseSubstituicao = Filho(ANode, "NfseSubstituicao");
  if (NfseSubstituicao == nullptr) return;
  if (TVexaXmlNode* Substituicao = Filho(NfseSubstituicao, "SubstituicaoNfse"))
    Response.NumNotaSubstituidora = LerStr(Substituicao, "NfseSubstituidora");
  if (!Response.NumNotaSubstituidora.empty()) Response.DescSituacao = "Nota Substituida";
}

TVexaXmlNode* InfDeclaracao(const TVexaXmlNode* InfNfse) {
  return Filho(FilhoOu(InfNfse, "DeclaracaoPrestacaoServico", "Rps"), "InfDeclaracaoPrestacaoServico");
}

std::string PrestadorDaNfse(const TVexaXmlNode* InfNfse) {
  TVexaXmlNode* Prestador = Filho(InfDeclaracao(InfNfse), "Prestador");
  if (Prestador == nullptr) Prestador = Filho(Filho(InfNfse, "PrestadorServico"), "IdentificacaoPrestador");
  TVexaXmlNode* Documento = Filho(Prestador, "CpfCnpj");
  if (Documento == nullptr) Documento = Prestador;
  const std::string Cnpj = LerStr(Documento, "Cnpj");
  return Cnpj.empty() ? LerStr(Documento, "Cpf") : Cnpj;
}

}  // namespace vexa::abrasf
